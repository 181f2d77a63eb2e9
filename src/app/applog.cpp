/*
 * Holds the single definition of lcApp behind the declaration that other sources include.
 */
#include "app/applog.h"

Q_LOGGING_CATEGORY(lcApp, "orv.app", QtWarningMsg)
