/* A speech-dispatcher client library of the real one's name (libspeechd.so.2), found first on the
   library path, whose service goes away after the first text: each call writes its command to a
   socket as the real client does, the service's end of which is closed once the first text was
   said, so every later write finds no reader. Each text said is also written to standard output,
   where a test hears it.
   With VEKTEST_SPEECHD=hold-after:TEXT the service stays but stops answering once it was given
   TEXT, as a stopped or wedged speech-dispatcher does: every later call waits for a reply that
   never comes. With VEKTEST_SPEECHD=hold-open the connection itself waits so. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

struct stub_connection {
    int client, service;
    int said;
    int holding;
};

static const char HOLD_AFTER[] = "hold-after:";

static const char *stub_mode(void) {
    const char *m = getenv("VEKTEST_SPEECHD");
    return m ? m : "";
}

/* The real client's wait for the service's reply, from a service that never writes one. */
static void wait_for_reply(int client) {
    for (;;) {
        char reply;
        const ssize_t n = read(client, &reply, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
}

static void command(struct stub_connection *c, const char *text) {
    (void)!write(c->client, text, strlen(text));
    if (c->holding) wait_for_reply(c->client);
}

void *spd_open2(const char *client_name, const char *connection_name, const char *user_name, int mode,
                void *address, int autospawn, char **error_result) {
    (void)client_name, (void)connection_name, (void)user_name, (void)mode, (void)address, (void)autospawn;
    *error_result = NULL;
    struct stub_connection *c = calloc(1, sizeof *c);
    int ends[2];
    if (!c || socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        free(c);
        return NULL;
    }
    c->client = ends[0];
    c->service = ends[1];
    if (strcmp(stub_mode(), "hold-open") == 0) wait_for_reply(c->client);
    return c;
}

int spd_set_punctuation(void *connection, int type) {
    (void)type;
    command(connection, "SET SELF PUNCTUATION\r\n");
    return 0;
}

int spd_cancel(void *connection) {
    command(connection, "CANCEL SELF\r\n");
    return 0;
}

int spd_say(void *connection, int priority, const char *text) {
    (void)priority;
    struct stub_connection *c = connection;
    command(c, "SPEAK\r\n");
    (void)!write(STDOUT_FILENO, text, strlen(text));
    (void)!write(STDOUT_FILENO, "\n", 1);
    const int holds = strncmp(stub_mode(), HOLD_AFTER, strlen(HOLD_AFTER)) == 0;
    if (holds && strcmp(text, stub_mode() + strlen(HOLD_AFTER)) == 0) c->holding = 1;
    if (!c->said++ && !holds) close(c->service);
    return 0;
}

void spd_close(void *connection) {
    struct stub_connection *c = connection;
    command(c, "QUIT\r\n");
    close(c->client);
    if (c->said == 0) close(c->service);
    free(c);
}
