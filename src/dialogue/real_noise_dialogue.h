// The real-noise dialogues of the main menu: the transistor kind, the
// input-circuit form, the transistor, then the model and its report.
#pragma once

namespace dialogue {

// Form, transistor choice, calculation, report.
void RunBipolarRealNoise();
void RunFieldEffectRealNoise();
// Main-menu entry " Реальный коэфф. шума ": asks the transistor kind first.
void RunRealNoiseFigure();

}  // namespace dialogue
