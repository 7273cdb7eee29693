/*
 * Defines the process-wide proxy settings pointer, which stays null until it is assigned.
 */
#include "koProxyInfo.h"

TkoProxyInfo *koProxyInfo = nullptr;
