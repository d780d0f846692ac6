"""What the benchmark drivers share: ending a program they started."""
import signal
import subprocess


def end(process):
    """Asks the program to quit, and kills it when it has not within ten seconds."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
