# Copies the text file FROM to TO with CR LF line ends: cmake -D FROM=... -D TO=... -P crlf.cmake
# A file that has CR LF already keeps it (no CR CR LF).
file(READ "${FROM}" content)
string(REPLACE "\r\n" "\n" content "${content}")
string(REPLACE "\n" "\r\n" content "${content}")
file(WRITE "${TO}" "${content}")
