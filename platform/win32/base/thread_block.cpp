#include <winternl.h>

__thread TEB ThreadEnvironmentBlock;
