#include "features/purchasing/presentation/cubit/purchasing_balance_events.h"
