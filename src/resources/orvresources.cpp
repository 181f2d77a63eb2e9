#include "resources/orvresources.h"

#include <QFile>
#include <QLoggingCategory>
#include <QtGlobal>

Q_LOGGING_CATEGORY(lcResources, "orv.resources", QtWarningMsg)

namespace
{
// One picture of each bundle: missing after registration, the bundle was built without it.
void CheckRegistered(const char* pPath)
{
    if (!QFile::exists(QLatin1String(pPath)))
        qCWarning(lcResources) << "resource" << pPath << "missing after registration";
}
} // namespace

// Q_INIT_RESOURCE must be used outside any namespace.
void OrvRegisterDocTypeResources()
{
    Q_INIT_RESOURCE(shadereditcomponent);
    CheckRegistered(":/ShaderEditComponent/Icons/newfile_plaintext_48.png");
}

void OrvRegisterResources()
{
    Q_INIT_RESOURCE(orvshadereditor);
    Q_INIT_RESOURCE(sharedicons);
    CheckRegistered(":/ORVShaderEditor/Icons/ORVShaderEditor_48.png");
    CheckRegistered(":/Icons/bright_16.png");
    OrvRegisterDocTypeResources();
}
