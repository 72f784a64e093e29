#ifndef TARVANE_NETWORK_NETWORKRESULT_H
#define TARVANE_NETWORK_NETWORKRESULT_H

enum NetworkResult
{
    eNetworkOK = 0,
    // Nothing to do yet: more fragments are needed, or a datagram could not
    // be written whole.
    eNetworkPending = 1,
    // No session, no room in a queue, the peer closed the session, or the
    // current stage does not allow sending.
    eNetworkUnavailable = 2,
    // Unknown message, encoding or decoding failure, dropped packet.
    eNetworkError = 3
};

#endif
