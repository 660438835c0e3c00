#include "templates/cvencida/pagare_texts.hpp"

#include <string>
#include <vector>

namespace cvencida {
namespace {

const std::string kFirma(56, '_');

std::string EnSantiago(const PagareData& p) { return "En SANTIAGO a " + p.fecha_palabras; }

// The notary's lines that close the client's block and each guarantor's block.
void AgregarBloqueNotario(const PagareData& p, std::vector<std::string>* out) {
  out->push_back("NOTARIO:");
  out->push_back(EnSantiago(p));
  out->push_back("Autorizo la firma de don (ña): " + kFirma);
  out->push_back("Cédula Nacional de Identidad N°: " + kFirma);
}

}  // namespace

std::string TituloNumero(const PagareData& p) { return "Pagaré N° " + p.numero; }

std::string LineaNumero(const PagareData& p) { return "N° " + p.numero; }

std::string LineaFirmaNotario() { return std::string(28, '_'); }

std::vector<std::string> ClausulasPagare(const PagareData& p) {
  std::vector<std::string> out;
  out.push_back(
      "Debo (debemos) y pagaré (pagaremos) a la orden del Banco Ostrel en cualquiera de sus "
      "oficinas habilitadas al efecto la suma de " +
      p.monto_cifras + " (" + p.monto_palabras +
      ", moneda corriente) cantidad que he (hemos) recibido en préstamo de la referida "
      "institución bancaria a mi (nuestra) entera satisfacción y conformidad.");
  if (!p.tasa_interes.empty()) {
    out.push_back("El capital adeudado devengará a partir de esta fecha una tasa de interés del " +
                  p.tasa_interes + "% mensual vencido durante todo el plazo pactado.");
  }
  if (!p.numero_cuotas.empty()) {
    out.push_back("El capital adeudado y sus respectivos intereses se pagará en " +
                  p.numero_cuotas + " cuotas mensuales iguales y sucesivas de " + p.valor_cuota +
                  " cada una.");
  }
  out.push_back(
      "El interés se calculará aplicará y liquidará en cada oportunidad que corresponda su pago "
      "sobre el saldo total insoluto de la obligación y en base a meses de 30 días.");
  out.push_back(
      "Las cuotas de amortización de capital e intereses se pagarán a su vencimiento siempre que "
      "este corresponda a un día hábil bancario. No obstante lo anterior acepto (aceptamos) que "
      "si en conformidad a lo expuesto precedentemente cualquier pago de capital y/o intereses "
      "correspondiere verificarlo en un día inhábil bancario ese solo hecho hará automáticamente "
      "que el pago deba efectuarse el día hábil bancario inmediatamente siguiente.");
  out.push_back(
      "Los intereses que devengue el presente pagaré podrán ser capitalizados a sola opción del "
      "acreedor en conformidad al artículo 9° de la Ley 18.010.");
  out.push_back(
      "Todas las obligaciones que emanen de este pagaré serán solidarias para el o los "
      "suscriptores avalistas y demás obligados a su pago.");
  out.push_back(
      "Para todos los efectos legales judiciales o de eventual protesto de este documento fijo "
      "(fijamos) domicilio en la comuna de " +
      p.comuna +
      " de esta ciudad y me (nos) someto (sometemos) a la jurisdicción de sus tribunales.");
  out.push_back(EnSantiago(p));
  out.push_back("Nombre o Razón Social: " + p.nombre_cliente);
  out.push_back("Domicilio: " + p.domicilio_cliente);
  if (p.rut_cliente) out.push_back("RUT: " + *p.rut_cliente);
  if (p.representante) {
    out.push_back("Representante Legal: " + p.representante->nombre);
    out.push_back("RUT Representante Legal: " + p.representante->rut);
  }
  out.push_back("Firma(s): " + kFirma);
  AgregarBloqueNotario(p, &out);
  return out;
}

std::vector<std::string> ParrafosAval(const PagareData& p, const Aval& aval) {
  std::vector<std::string> out;
  out.push_back("Nombre o Razón Social: " + aval.nombre);
  out.push_back("Domicilio: " + aval.domicilio);
  out.push_back("RUT: " + aval.rut);
  AgregarBloqueNotario(p, &out);
  return out;
}

}  // namespace cvencida
