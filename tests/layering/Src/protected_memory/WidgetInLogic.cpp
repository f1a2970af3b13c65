// Planted for the layering check: a logic file of the protected-memory model
// including a widget.
#include "protected_memory/PM.h"

#include <QDialog>
