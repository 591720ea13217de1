#include "modules/ImageToBase64.h"

RCT_EXPORT_MODULE(ImageToBase64, "")
