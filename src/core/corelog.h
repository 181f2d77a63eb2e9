#pragma once
// The logging category of the core library ("orv.core"): file and process helpers report what they
// cleaned up or could not do here. Enable with QT_LOGGING_RULES="orv.core.info=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOrvCore)
