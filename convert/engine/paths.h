#pragma once
// The core's path operations are the ones the companions use too.
#include "companions/common/paths.h"
