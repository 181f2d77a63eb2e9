#pragma once
// The logging category of the application pieces in src/app ("orv.app"): warnings are on by
// default, debug output with QT_LOGGING_RULES="orv.app.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
