#pragma once
// The run's choices live with the batch state in the core; the dialogs edit them there.
#include "convert/batch/session_options.h"
