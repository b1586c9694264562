// Allowed: tests include anything.
#include "ui/Unit1.h"
#include "Probe.moc"
