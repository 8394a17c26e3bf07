#pragma once

// Progress a waiting transaction reports while it runs: the probe said it is busy or holding. The
// engine calls it on the worker thread; the implementation must not block.

class CTransactionObserver {
public:
    virtual ~CTransactionObserver() = default;
    virtual void OnProbeBusy() = 0;
};
