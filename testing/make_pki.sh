#!/bin/sh
# make_pki.sh DIR: makes the test certificates in DIR (which must exist) with EC P-256 keys:
#   ca.pem            the CA that tests trust (cadir/ holds only a copy of it)
#   server.pem        for localhost, 127.0.0.1 and eutils.ncbi.nlm.nih.gov, signed by the CA
#   expired.pem       the same names, valid only in 2001
#   wronghost.pem     for wrong.example only
#   untrusted.pem     the same names as server.pem, signed by a CA nobody trusts
# All leaf certificates share the key leaf.key.
set -eu
dir=$1
cd "$dir"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

cat > ext.cnf <<'CNF'
[ca_ext]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = DNS:localhost, IP:127.0.0.1, DNS:eutils.ncbi.nlm.nih.gov
[wronghost]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = DNS:wrong.example
CNF

# openssl 3.0's "x509 -req" cannot set a start date, so the expired certificate is issued by
# "openssl ca", which can.
cat > ca.cnf <<'CNF'
[ca]
default_ca = test_ca
[test_ca]
database = index.txt
new_certs_dir = .
serial = serial.txt
certificate = ca.pem
private_key = ca.key
default_md = sha256
policy = any_name
unique_subject = no
[any_name]
commonName = supplied
CNF
: > index.txt
echo 01 > serial.txt

ca() {  # ca NAME SUBJECT
  key "$1.key"
  openssl req -new -x509 -key "$1.key" -subj "/CN=$2" -days 3650 -sha256 \
    -extensions ca_ext -config ext.cnf -out "$1.pem"
}
leaf() {  # leaf OUT CA SUBJECT EXTENSIONS
  openssl req -new -key leaf.key -subj "/CN=$3" -out "$1.csr"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" \
    -set_serial "0x$(openssl rand -hex 8)" -days 3650 -sha256 \
    -extfile ext.cnf -extensions "$4" -out "$1.pem" 2>/dev/null
}

ca ca "quindle test CA"
ca other-ca "untrusted test CA"
key leaf.key
leaf server ca localhost server
leaf wronghost ca wrong.example wronghost
leaf untrusted other-ca localhost server
openssl req -new -key leaf.key -subj "/CN=localhost" -out expired.csr
openssl ca -batch -notext -config ca.cnf -extfile ext.cnf -extensions server \
  -startdate 20010101000000Z -enddate 20011231000000Z -in expired.csr -out expired.pem 2>/dev/null
mkdir cadir
cp ca.pem cadir/ca.pem
