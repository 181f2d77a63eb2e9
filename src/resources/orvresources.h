#pragma once
// Registers the three compiled-in resource bundles. The bundles live in a static library, so their
// registration code is only linked in when something refers to it; call this once before any widget
// looks up an icon (repeated calls are harmless).

void OrvRegisterResources();
void OrvRegisterDocTypeResources();
