/*
 * Pure pass-through; launch tests identify this queue by dynamic cast.
 */
#include "shell/MainCommandQueue.h"

bool MainCommandQueue::executeCommand(const PluginCommand& command) { return CommandQueue::executeCommand(command); }
