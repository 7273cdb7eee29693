#include "managerTestKit.h"
