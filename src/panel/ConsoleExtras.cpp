// What the face's emblem, version and load captions open, and the web export.
#include "panel/Console.h"

namespace tamsvik::face
{

void Console::showAbout() {}
void Console::showLoadBreakdown() {}
void Console::openProductPage() {}
void Console::exportForWeb (const juce::File&) {}

} // namespace tamsvik::face
