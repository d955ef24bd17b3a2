#pragma once
#include "high/high.h"  // reaches up
#include "low.h"
