#include "controller/ModemInit.h"
