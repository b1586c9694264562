// The other half: <thread> (and with it <pthread.h>) first, so that Asio
// takes its POSIX threads here. Built to be checked, never run.
#include <thread>

#include <asio.hpp>

#include <chrono>

void WaitWithAsioFirst();

int main() {
  WaitWithAsioFirst();
  asio::io_context context;
  asio::steady_timer timer(context, std::chrono::milliseconds(1));
  timer.wait();
}
