/*
 * Registers RCTOpenCvModule with the host; the empty name yields the script name "OpenCvModule".
 */
#include "modules/RCTOpenCvModule.h"

RCT_EXPORT_MODULE(RCTOpenCvModule, "")
