#pragma once
// A plug-in for end-to-end runs only: "echo" answers its first argument back,
// "report" appends its first argument as one JSON line to the file named by
// FENDARO_E2E_REPORT, so that a test outside the process can read what the
// page saw, and "mainThreadStall" answers how long the main thread at most
// stayed away from its loop since the last such call (the first starts the
// watch), with how many times it stayed away longer than a frame.
#include "platform/shell/Plugin.h"

class EchoPlugin : public Plugin {
public:
    static constexpr const char* kClassName = "FendaroEchoProbe";
    static void registerClass();

    EchoPlugin();

    void echo(const PluginCommand& command);
    void report(const PluginCommand& command);
    void mainThreadStall(const PluginCommand& command);
};
