// The boxed title screen and the closing screen of every visit.
#pragma once

void title_screen();
void closing_screen();
