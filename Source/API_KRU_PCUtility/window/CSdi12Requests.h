#pragma once

// The window's side of the SDI-12 workflows: the requests their workers get, taken from the pages
// before a worker starts, and the question a Tamlet probe's own normalisation needs first.

#include "controller/QUERYREQUESTSTRUCT.h"
#include "controller/SDI12QUERYREQUESTSTRUCT.h"
#include "controller/SDI12WRITEREQUESTSTRUCT.h"
#include "controller/WRITEREQUESTSTRUCT.h"

class CPageSet;
class QWidget;
struct PROBEIDENTITYSTRUCT;

class CSdi12Requests {
public:
    // The write request with what an SDI-12 write needs besides it: every configuration row and
    // which depths the probe reported.
    static SDI12WRITEREQUESTSTRUCT WriteRequest(WRITEREQUESTSTRUCT write, const CPageSet& pages,
                                                const PROBEIDENTITYSTRUCT& identity);

    // A page's query as the SDI-12 worker takes it: the sensors are counted by kind from the
    // sensor test page's selection, or else from the configuration list.
    static SDI12QUERYREQUESTSTRUCT QueryRequest(const QUERYREQUESTSTRUCT& request, const CPageSet& pages);

    // A Tamlet probe overwrites its own counts when it normalises: the user agrees first (OK).
    static bool ConfirmNormalisation(QWidget* pParent, bool bWater);
};
