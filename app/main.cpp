#include <cstdio>

int main() {
    std::puts("Quorandel: the program itself is not built yet; run the tests instead.");
    return 0;
}
