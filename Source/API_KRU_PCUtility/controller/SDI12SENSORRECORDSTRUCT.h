#pragma once

// One sensor read over SDI-12 for the configuration page: the record, and whether the probe
// reported the sensor's depth (only then may the depth be edited and written back).

#include "model/SENSORINFOSTRUCT.h"

struct SDI12SENSORRECORDSTRUCT {
    SENSORINFOSTRUCT sensor;
    bool bDepthEditable = false;
};
