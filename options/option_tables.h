#pragma once
// Small value tables that several dialogs share: the codes and ranges of the Settings
// (settings/setting_ranges.h), which tramorine-batch --set checks as well.
#include "settings/setting_ranges.h"
