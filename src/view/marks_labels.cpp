// The scale marks and labels. Not yet drawn.
#include "marks_labels.h"

LabelSet renderLabels()
{
    return {};
}

void drawMarksAndLabels(SDL_Surface*, SDL_Surface*, const LabelSet&, int) {}
