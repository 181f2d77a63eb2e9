#include "resources/orvresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
void OrvRegisterDocTypeResources()
{
    Q_INIT_RESOURCE(shadereditcomponent);
}

void OrvRegisterResources()
{
    Q_INIT_RESOURCE(orvshadereditor);
    Q_INIT_RESOURCE(sharedicons);
    OrvRegisterDocTypeResources();
}
