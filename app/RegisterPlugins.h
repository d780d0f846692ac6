#pragma once

// Registers every plug-in class of the system with the shell's plug-in registry,
// under the class names that the shell configuration names.
void registerSystemPlugins();
