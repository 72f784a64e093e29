#ifndef TARVANE_NETWORK_CONNECTIONSTATE_H
#define TARVANE_NETWORK_CONNECTIONSTATE_H

enum ConnectionState
{
    eDisconnected = 0,
    // Session request sent, waiting for the response.
    eConnecting = 1,
    eConnected = 2,
    // Transient, inside Connection::disconnect().
    eDisconnecting = 3
};

#endif
