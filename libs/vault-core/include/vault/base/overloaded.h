#pragma once

// One visitor out of several lambdas, for `std::visit` over a variant:
// `std::visit(vault::Overloaded{[](const A&) {...}, [](const B&) {...}}, value)`.
namespace vorlamen::vault {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for clang, which does not deduce an aggregate's bases from its initialisers.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace vorlamen::vault
