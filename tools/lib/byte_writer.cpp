#include "tools/lib/byte_writer.h"
