#pragma once

/** Whether the tests run on an emulated processor (a build for another processor, run under
    qemu-user), where the tool runs through the emulator and everything takes many times longer:
    the longest tests measure fewer variants there. */
constexpr bool emulatedProcessor = sizeof (ZELTO_TOOL_EMULATOR) > 1;

/** The emulator's command words before a program of the build, empty on the build's own processor. */
constexpr const char* emulatorCommand = ZELTO_TOOL_EMULATOR;
