#pragma once
// The logging category of the compile dialog and the compiler page ("orv.compile.dialogs"); debug
// output with QT_LOGGING_RULES="orv.compile.dialogs.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCompileDialogs)
