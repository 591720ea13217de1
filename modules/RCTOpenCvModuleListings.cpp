#include "modules/RCTOpenCvModule.h"
