/*
 * Defines the preference store's logging category; messages below warning level are off by
 * default.
 */
#include "prefs/prefslog.h"

Q_LOGGING_CATEGORY(lcOrvPrefs, "orv.prefs", QtWarningMsg)
