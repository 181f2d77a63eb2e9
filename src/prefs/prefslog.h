#pragma once
// The logging category of the preference store and the settings records ("orv.prefs"): damaged
// preference files, the copies kept of them and failed saves are reported here.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOrvPrefs)
