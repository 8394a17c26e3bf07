#pragma once

// The production line's steps inside the connect worker. The connection workflow calls them at the
// points where a production run needs the identified probe; they run on the worker thread and report
// only through the session's poster.

class CProbeSession;
struct CONNECTREQUESTSTRUCT;

class CProductionHooks {
public:
    virtual ~CProductionHooks() = default;

    // An SDI-12 probe was identified: QA string, probe type and serial number. False fails the
    // connection; the session then closes the SDI-12 link.
    virtual bool Sdi12Identified(CProbeSession& session, const CONNECTREQUESTSTRUCT& request) = 0;

    // A ZELP2 probe was identified and its capability bits found: factory and settable serial
    // numbers. The connection succeeds whatever happens here.
    virtual void Zelp2Identified(CProbeSession& session, const CONNECTREQUESTSTRUCT& request) = 0;
};
