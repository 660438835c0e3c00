#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "templates/cvencida/pagare_data.hpp"

namespace cvencida {

// The header lines above the clauses.
std::string TituloNumero(const PagareData& p);  // "Pagaré N° 123"
std::string LineaNumero(const PagareData& p);   // "N° 123"
inline constexpr std::string_view kTitulo = "PAGARÉ EN CUOTAS";
inline constexpr std::string_view kBanco = "Banco Ostrel";

// The clauses, the client's signature lines and the client's notary block, in
// print order; a clause whose data is missing is left out.
std::vector<std::string> ClausulasPagare(const PagareData& p);

// The lines of one guarantor's block below its "AVAL" heading.
std::vector<std::string> ParrafosAval(const PagareData& p, const Aval& aval);

// The line on which the notary signs, and its caption.
std::string LineaFirmaNotario();
inline constexpr std::string_view kNotario = "Notario";
inline constexpr std::string_view kAval = "AVAL";

// The closing note on the stamp tax.
inline constexpr std::string_view kNotaImpuesto =
    "El impuesto de Timbres y Estampillas ha sido pagado por ingreso de dinero en Tesorería "
    "según D.L. 3.475 artículo 15 N° 2.";

}  // namespace cvencida
