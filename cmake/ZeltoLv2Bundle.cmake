# Makes the installable LV2 bundle from the one JUCE's generator writes (run with cmake -P):
# a directory and a binary named without spaces, and the corrections its metadata needs to
# validate and to describe the plug-in truly. Every correction must find exactly the text it
# corrects, so that a generator that writes something else stops the build instead of going
# unnoticed.
#
#   cmake -DSOURCE=<JUCE's bundle> -DDESTINATION=<bundle> -DBINARY=<name.so> -DJUCE_BINARY=<name.so>
#         -DVERSION_MAJOR=.. -DVERSION_MINOR=.. -DVERSION_PATCH=.. -DURI=<plug-in URI> -P ZeltoLv2Bundle.cmake

function(replace_once text from to result)
    string(FIND "${text}" "${from}" first)
    string(FIND "${text}" "${from}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "LV2 bundle: expected exactly one '${from}' in the generated metadata")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${DESTINATION}")
file(MAKE_DIRECTORY "${DESTINATION}")
file(COPY_FILE "${SOURCE}/${JUCE_BINARY}" "${DESTINATION}/${BINARY}")

string(REPLACE " " "%20" escapedBinary "${JUCE_BINARY}")

# manifest.ttl: the binary's new name, and a definition of the property the default preset sets
# (the plug-in's single program), which the generator uses without defining.
file(READ "${SOURCE}/manifest.ttl" manifest)
string(REPLACE "<${escapedBinary}>" "<${BINARY}>" manifest "${manifest}")
replace_once("${manifest}" "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n"
    "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n" manifest)
string(APPEND manifest "
<${URI}:Program>
	a rdf:Property ;
	rdfs:label \"Program\" ;
	rdfs:comment \"The plug-in's program, of which it has one.\" ;
	rdfs:range xsd:int .
")
file(WRITE "${DESTINATION}/manifest.ttl" "${manifest}")

# dsp.ttl: an analyser, described as the project it is; its version (LV2 shows minor.micro: the
# major version, then the minor version and the patch as minor * 100 + patch); no empty e-mail
# address, which lilv reads as the file's own path.
math(EXPR micro "${VERSION_MINOR} * 100 + ${VERSION_PATCH}")
file(READ "${SOURCE}/dsp.ttl" dsp)
replace_once("${dsp}" "\ta lv2:Plugin ;\n\tdoap:name" "\ta lv2:Plugin , lv2:AnalyserPlugin , doap:Project ;\n\tdoap:name" dsp)
replace_once("${dsp}" "\tlv2:minorVersion 0 ;\n\tlv2:microVersion 0 ;\n"
    "\tlv2:minorVersion ${VERSION_MAJOR} ;\n\tlv2:microVersion ${micro} ;\n" dsp)
replace_once("${dsp}" "\t\tfoaf:mbox <> ;\n" "" dsp)
file(WRITE "${DESTINATION}/dsp.ttl" "${dsp}")

# ui.ttl: "no user resize" is not extension data (and this editor can be resized), and the
# options interface is extension data, not a feature the host provides.
file(READ "${SOURCE}/ui.ttl" ui)
replace_once("${ui}" "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n" "\t\topts:interface ,\n\t\tui:resize ;\n" ui)
replace_once("${ui}" "\t\tui:resize ,\n\t\topts:interface ,\n\t\topts:options ;\n" "\t\tui:resize ,\n\t\topts:options ;\n" ui)
file(WRITE "${DESTINATION}/ui.ttl" "${ui}")
