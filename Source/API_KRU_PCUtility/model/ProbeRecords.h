#pragma once

// Every probe configuration record in one include.

#include "model/CLOCKINTERVALSTRUCT.h"
#include "model/INTERNETSETTINGSSTRUCT.h"
#include "model/KAVRISETTINGSSTRUCT.h"
#include "model/MODBUSSETTINGSSTRUCT.h"
#include "model/NETWORKSETTINGSSTRUCT.h"
#include "model/POWERLOGSETTINGSSTRUCT.h"
#include "model/PROBESETTINGSSTRUCT.h"
#include "model/SENSORINFOSTRUCT.h"
#include "model/SENSOROPINFOSTRUCT.h"
#include "model/SUPPLYSETTINGSSTRUCT.h"
#include "model/SensorKind.h"
