/*
 * Defines the core logging category, silent below warning level by default.
 */
#include "core/corelog.h"

Q_LOGGING_CATEGORY(lcOrvCore, "orv.core", QtWarningMsg)
