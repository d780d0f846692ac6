#pragma once
// The system's command queue: runs page calls exactly as the shell's does.
#include "platform/shell/CommandQueue.h"

class MainCommandQueue : public CommandQueue {
public:
    bool executeCommand(const PluginCommand& command) override;
};
