// What the face's emblem, version and load captions open.
#include "panel/Console.h"

namespace tamsvik::face
{

void Console::showAbout() {}
void Console::showLoadBreakdown() {}
void Console::openProductPage() {}

} // namespace tamsvik::face
