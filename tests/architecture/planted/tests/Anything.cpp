// Allowed: tests include anything.
#include "ui/MainWindow.h"
#include "Probe.moc"
